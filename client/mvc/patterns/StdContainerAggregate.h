#pragma once

#include <string>
#include <utility>

#include "mvc/interfaces/IAggregate.h"
#include "mvc/patterns/Iterator.h"

namespace Mvc::Patterns {

// A list of names over a standard container (a map yields its keys, a list its strings). Made
// from an lvalue it refers to that live container, which must outlive it and every iterator it
// hands out; made from an rvalue it owns its own copy.
template <class Container> class StdContainerAggregate : public Interfaces::IAggregate<std::string>
{
public:
    explicit StdContainerAggregate(const Container& live) : _container(&live) {}
    explicit StdContainerAggregate(Container&& owned) : _owned(std::move(owned)), _container(&_owned) {}
    StdContainerAggregate(const StdContainerAggregate&) = delete;
    StdContainerAggregate& operator=(const StdContainerAggregate&) = delete;

    Interfaces::IIterator<std::string>* getIterator() const override
    {
        return new Iterator<Container>(_container->begin(), _container->end());
    }

    // Throws std::bad_cast for an iterator of another kind.
    void setIterator(Interfaces::IIterator<std::string>& iterator) const override
    {
        dynamic_cast<Iterator<Container>&>(iterator).setRange(_container->begin(), _container->end());
    }

private:
    Container _owned;
    const Container* _container;
};

} // namespace Mvc::Patterns
