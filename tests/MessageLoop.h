// Tests that run beside the framework's message loop, as a host's threads do:
// the main thread dispatches messages with the framework's public loop while
// the tests run on a thread of their own and hand window work to it.
#pragma once

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <thread>

/** Runs fn on the message thread and waits for it, as a host's UI calls are
    made. Nothing else the message thread does can interleave with fn. */
template <typename Function> void onMessageThread (Function&& fn)
{
    juce::WaitableEvent done;
    juce::MessageManager::callAsync (
        [&]
        {
            fn();
            done.signal();
        });
    done.wait();
}

/** Gives the message thread time for timers, then waits until it has
    delivered everything posted to it so far, and what those messages post in
    turn, up to ten steps deep: each round trip is posted only after the one
    before ran, so it queues behind what that step posted, however late a
    busy machine runs the message thread. */
inline void pumpMessages (int milliseconds = 20)
{
    juce::Thread::sleep (milliseconds);

    for (int step = 0; step < 10; ++step)
        onMessageThread ([] {});
}

/** Runs every test on a thread of its own while the calling thread, which
    must be the framework's message thread, runs the message loop. */
inline int runAllTestsBesideMessageLoop()
{
    auto* messageManager = juce::MessageManager::getInstance();
    int result = 1;
    std::thread tests (
        [&result, messageManager]
        {
            result = RUN_ALL_TESTS();
            messageManager->stopDispatchLoop();
        });
    messageManager->runDispatchLoop();
    tests.join();
    return result;
}
