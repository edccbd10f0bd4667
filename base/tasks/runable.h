#pragma once
// A task object handed between threads. Whoever receives one owns it and disposes of it with release().

#include <type_traits>
#include <utility>

class Runable {
  public:
    Runable() = default;
    Runable(const Runable&) = delete;
    Runable& operator=(const Runable&) = delete;

    virtual void release() { delete this; }
    virtual ~Runable() = default;
    virtual void run() = 0;
};

// Runs a callable held by value (a lambda or a std::function<void()>).
template <typename F>
class FunctionRunable final : public Runable {
  public:
    explicit FunctionRunable(F function) : function_(std::move(function)) {}
    void run() override { function_(); }

  private:
    F function_;
};

// new FunctionRunable of the callable's own type: makeRunable([this] { onDone(); }).
template <typename F>
Runable* makeRunable(F&& function) {
    return new FunctionRunable<std::decay_t<F>>(std::forward<F>(function));
}

// Calls a member function without argument on an object the caller keeps alive.
template <typename T>
class MemberFuncRunable final : public Runable {
  public:
    using Method = void (T::*)();
    MemberFuncRunable(T* object, Method method) : object_(object), method_(method) {}
    void run() override { (object_->*method_)(); }

  private:
    T* object_;
    Method method_;
};

// Calls a member function with one stored argument.
template <typename T, typename A>
class MemberFuncRunable1 final : public Runable {
  public:
    using Method = void (T::*)(A);
    MemberFuncRunable1(T* object, Method method, A argument)
        : object_(object), method_(method), argument_(std::move(argument)) {}
    void run() override { (object_->*method_)(argument_); }

  private:
    T* object_;
    Method method_;
    A argument_;
};
