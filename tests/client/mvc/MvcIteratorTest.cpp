/*
 * Walks standard containers through the iterator and aggregate interfaces, which yield strings:
 * list elements or map keys. moveNext has to succeed before getCurrent may be read, and after the
 * end it keeps returning false until reset. The aggregate built on a named map refers to the
 * caller's container, while the one built from a moved list keeps that list itself.
 */
#include "client/mvc/MvcTestSupport.h"

#include <list>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "mvc/patterns/Iterator.h"
#include "mvc/patterns/StdContainerAggregate.h"

namespace Mvc::test {
namespace {

using Names = std::list<std::string>;
using NameMap = std::map<std::string, int>;

TEST(MvcIterator, EmptyContainerEndsAtOnceAndAsksForReset)
{
    const Names empty;
    Patterns::Iterator<Names> iterator(empty.cbegin(), empty.cend());
    EXPECT_FALSE(iterator.moveNext());
    EXPECT_FALSE(iterator.moveNext());
    EXPECT_THROW(iterator.getCurrent(), std::out_of_range);
}

TEST(MvcIterator, WalksInOrderAndStartsOverAfterReset)
{
    const Names names{"b", "a", "c"};
    Patterns::Iterator<Names> iterator(names.cbegin(), names.cend());
    std::vector<std::string> first;
    while (iterator.moveNext())
        first.push_back(*iterator);
    EXPECT_EQ(first, (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_FALSE(iterator.moveNext()); // stays at the end

    iterator.reset();
    ASSERT_TRUE(iterator.moveNext());
    EXPECT_EQ(iterator.getCurrent(), "b");
}

TEST(MvcAggregate, MapAggregateYieldsLiveKeysInOrder)
{
    NameMap map{{"zeta", 1}, {"alpha", 2}};
    auto* aggregate = new Patterns::StdContainerAggregate<NameMap>(map);
    map["mid"] = 3; // the aggregate refers to the container, it does not copy it
    // drain also deletes the aggregate. The late key mid lands between alpha and zeta because the
    // map sorts it there.
    EXPECT_EQ(drain(aggregate), (std::vector<std::string>{"alpha", "mid", "zeta"}));
}

TEST(MvcAggregate, OwningAggregateKeepsItsListAndResetsGivenIterators)
{
    std::unique_ptr<Interfaces::IAggregate<std::string>> owning;
    {
        Names temporary{"x", "y"};
        owning.reset(new Patterns::StdContainerAggregate<Names>(std::move(temporary)));
        // Changing and then destroying the source shows that the aggregate reads a list of its
        // own.
        temporary.assign({"gone"});
    }
    // Declared after owning, so the iterator is deleted before the aggregate whose list it walks.
    std::unique_ptr<Interfaces::IIterator<std::string>> iterator(owning->getIterator());
    ASSERT_TRUE(iterator->moveNext());
    EXPECT_EQ(iterator->getCurrent(), "x");

    // setIterator points an iterator of the same kind at the list and resets it.
    Patterns::Iterator<Names> unset;
    owning->setIterator(unset);
    ASSERT_TRUE(unset.moveNext());
    EXPECT_EQ(unset.getCurrent(), "x");
    ASSERT_TRUE(unset.moveNext());
    EXPECT_EQ(unset.getCurrent(), "y");
    owning->setIterator(unset);
    ASSERT_TRUE(unset.moveNext());
    EXPECT_EQ(unset.getCurrent(), "x");

    // The iterator's container type must match the aggregate's: one over a map is refused with an
    // exception.
    Patterns::Iterator<NameMap> otherKind;
    EXPECT_THROW(owning->setIterator(otherKind), std::bad_cast);
}

} // namespace
} // namespace Mvc::test
