/*
 * Checks the value boxes and containers through two shared interfaces, visiting and cloning. Each
 * test makes its objects while the fixture's pool is alive, and the expectations that they sit in
 * that pool show who owns them. The visitor test sends one object of each class through
 * acceptVisitor and compares the recorded order, while the clone test runs one template over edge
 * values of three box classes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/AutoreleasePool.h"
#include "base/DataVisitor.h"
#include "base/KtArrayObject.h"
#include "base/KtBool.h"
#include "base/KtDictionary.h"
#include "base/KtDouble.h"
#include "base/KtInteger.h"
#include "base/KtString.h"

using namespace kite;

namespace {

// Notes which overload ran and for which object.
class RecordingVisitor : public DataVisitor
{
public:
    void visit(const __Bool* value) override { note("bool", value); }
    void visit(const __Integer* value) override { note("integer", value); }
    void visit(const __Double* value) override { note("double", value); }
    void visit(const __String* value) override { note("string", value); }
    void visit(const __Array* value) override { note("array", value); }
    void visit(const __Dictionary* value) override { note("dictionary", value); }

    std::vector<std::string> kinds;
    std::vector<const void*> objects;

private:
    // Keeps both vectors in step: entry n of kinds and entry n of objects describe the same visit.
    void note(const char* kind, const void* object)
    {
        kinds.push_back(kind);
        objects.push_back(object);
    }
};

class BoxTest : public ::testing::Test
{
protected:
    AutoreleasePool pool{"BoxTest"};
};

TEST_F(BoxTest, AcceptVisitorCallsTheOverloadOfItsOwnClass)
{
    __Bool* b = __Bool::create(true);
    __Integer* i = __Integer::create(1);
    __Double* d = __Double::create(1.0);
    __String* s = __String::create("s");
    __Array* a = __Array::create();
    __Dictionary* m = __Dictionary::create();

    RecordingVisitor visitor;
    b->acceptVisitor(visitor);
    i->acceptVisitor(visitor);
    d->acceptVisitor(visitor);
    s->acceptVisitor(visitor);
    a->acceptVisitor(visitor);
    m->acceptVisitor(visitor);

    EXPECT_EQ(visitor.kinds, (std::vector<std::string>{"bool", "integer", "double", "string", "array", "dictionary"}));
    EXPECT_EQ(visitor.objects, (std::vector<const void*>{b, i, d, s, a, m}));
}

// Returns void because the ASSERT macros leave the function with a plain return; they stop it
// before a null box or copy is dereferenced.
template <typename Box, typename T> void expectBoxAndClone(AutoreleasePool& pool, T value)
{
    Box* box = Box::create(value);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getValue(), value);
    EXPECT_TRUE(pool.contains(box));

    // Through the interface, as a container clones its elements.
    Clonable* asClonable = box;
    auto* copy = dynamic_cast<Box*>(asClonable->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, box);
    EXPECT_EQ(copy->getValue(), value);
    // That single reference is the pool's, so a container that keeps the copy has to retain it.
    EXPECT_EQ(copy->getReferenceCount(), 1u);
    EXPECT_TRUE(pool.contains(copy));
}

TEST_F(BoxTest, NumberBoxesHoldTheirValueAndCloneIt)
{
    expectBoxAndClone<__Bool>(pool, true);
    expectBoxAndClone<__Bool>(pool, false);
    // Written as a subtraction because 2147483648 does not fit in a 32-bit int, so the lowest
    // value has no direct literal.
    expectBoxAndClone<__Integer>(pool, -2147483647 - 1);
    expectBoxAndClone<__Integer>(pool, 2147483647);
    expectBoxAndClone<__Double>(pool, -0.125);
    expectBoxAndClone<__Double>(pool, 1e300);
}

} // namespace
