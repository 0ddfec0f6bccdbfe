#pragma once

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>

// One object of a kind for the whole process, shared by every editor that holds it: made when
// the first holder asks for it, destroyed with the last holder. Message thread only, where every
// editor of every plug-in instance in the process lives.
template <typename Object>
class SharedInstance
{
public:
    using Make = std::function<std::shared_ptr<Object>()>;

    static std::shared_ptr<Object> get(const Make& make)
    {
        JUCE_ASSERT_MESSAGE_THREAD
        std::weak_ptr<Object>& current = instance();
        if (std::shared_ptr<Object> alive = current.lock())
            return alive;
        std::shared_ptr<Object> made = make();
        current = made;
        return made;
    }

    // Whether a holder keeps the object alive.
    static bool isAlive() { return !instance().expired(); }

private:
    static std::weak_ptr<Object>& instance()
    {
        static std::weak_ptr<Object> current;
        return current;
    }
};
