#pragma once
// The "Class::method" tag of a log call site, derived once from the compiler's pretty function name.

namespace common {

class FunctionTag {
  public:
    // "bool utility::ufile::makeDir(const char*)" -> "utility::ufile::makeDir"; inside a lambda the
    // enclosing function's tag, the lambda's name and "::operator ()"; a free function keeps its name.
    explicit FunctionTag(const char* prettyFunction);
    const char* c_str() const { return text_; }

  private:
    char text_[256];
};

}  // namespace common
