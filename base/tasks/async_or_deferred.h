#pragma once
// Work handed to a worker only to save time: on a new thread when one can be made, else run by the first
// get() on the caller's thread, so that a process short of threads goes slower instead of throwing.

#include <future>
#include <memory>
#include <system_error>
#include <type_traits>
#include <utility>

template <class Function>
std::future<std::invoke_result_t<Function&>> asyncOrDeferred(Function function) {
    auto shared = std::make_shared<Function>(std::move(function));
    try {
        return std::async(std::launch::async, [shared] { return (*shared)(); });
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, [shared] { return (*shared)(); });
    }
}
