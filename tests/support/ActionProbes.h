#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "2d/Action.h"

namespace kite::test {

// What probe actions did, in order: "A start", "A 0.5", "A stop".
using Journal = std::vector<std::string>;

inline std::string journalValue(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

// An interval action that writes its starts, updates and stops to a journal. Its reverse is a
// probe named "~name", its clone a probe of the same name.
class JournalInterval : public ActionInterval
{
public:
    static JournalInterval* create(const std::string& name, float duration, Journal* journal)
    {
        auto* action = new JournalInterval();
        action->name = name;
        action->journal = journal;
        action->initWithDuration(duration);
        action->autorelease();
        return action;
    }
    void startWithTarget(Node* target) override
    {
        ActionInterval::startWithTarget(target);
        journal->push_back(name + " start");
    }
    void update(float time) override { journal->push_back(name + " " + journalValue(time)); }
    void stop() override
    {
        journal->push_back(name + " stop");
        ActionInterval::stop();
    }
    JournalInterval* clone() const override { return create(name, _duration, journal); }
    JournalInterval* reverse() const override { return create("~" + name, _duration, journal); }

    std::string name;
    Journal* journal = nullptr;
};

// An instant action that notes each time it fires.
class JournalInstant : public ActionInstant
{
public:
    static JournalInstant* create(const std::string& name, Journal* journal)
    {
        auto* action = new JournalInstant();
        action->name = name;
        action->journal = journal;
        action->autorelease();
        return action;
    }
    void update(float time) override
    {
        (void)time;
        journal->push_back(name + " fires");
    }
    JournalInstant* clone() const override { return create(name, journal); }
    JournalInstant* reverse() const override { return create("~" + name, journal); }

    std::string name;
    Journal* journal = nullptr;
};

} // namespace kite::test
