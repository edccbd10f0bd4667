/*
 * Checks that common::FunctionTag reduces a compiler's pretty function signature to a bare
 * qualified name, and that the log macros tag each record with its call site. The table test
 * covers return types, templates, operators, conversion operators and nested lambdas. The length
 * test expects the tag to be cut at 255 characters. The call-site test swaps in captureTag as the
 * log sink, logs from a function and from a lambda inside namespace utility::ufile, then puts the
 * previous sink back before comparing the gathered tags.
 */
#include "base/log/function_tag.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "base/log/log.h"

namespace {

// One row of the table: a signature as the compiler spells it, and the tag expected from it.
struct TagCase {
    const char* pretty;
    const char* tag;
};

TEST(FunctionTag, TakesTheQualifiedNameOfThePrettyFunction) {
    // Lambda signatures gain a trailing "::operator ()", and their enclosing function loses its
    // parameter list and const. Template brackets such as Tpl<T> and the lambda's own parameter
    // list are kept.
    const TagCase cases[] = {
        {"bool utility::ufile::makeDir(const string&)", "utility::ufile::makeDir"},
        {"int wWinMain(int, char**)", "wWinMain"},
        {"void {anonymous}::helper()", "helper"},
        {"void QVDownloaderModel::init() const", "QVDownloaderModel::init"},
        {"QVDownloaderModel::QVDownloaderModel()", "QVDownloaderModel::QVDownloaderModel"},
        {"QVDownloaderModel::~QVDownloaderModel()", "QVDownloaderModel::~QVDownloaderModel"},
        {"std::function<void()> QVModel::callback(int)", "QVModel::callback"},
        {"static std::vector<std::pair<int, int> > QVModel::ranges(std::function<void(int)>)",
         "QVModel::ranges"},
        {"void Tpl<T>::run(T) [with T = int]", "Tpl<T>::run"},
        {"bool QVModel::operator()(int)", "QVModel::operator()"},
        {"bool QVModel::operator<(const QVModel&) const", "QVModel::operator<"},
        {"QVModel::operator bool()", "QVModel::operator bool"},
        {"QVModel::init() const::<lambda(int)>", "QVModel::init::<lambda(int)>::operator ()"},
        {"QVModel::init()::<lambda(int)>::<lambda()>",
         "QVModel::init::<lambda(int)>::<lambda()>::operator ()"},
        {"QVModel::init()::<lambda(auto:3)> [with auto:3 = int]",
         "QVModel::init::<lambda(auto:3)>::operator ()"},
        {"main()::<lambda()>", "main::<lambda()>::operator ()"},
    };
    for (const TagCase& c : cases) {
        // Streaming c.pretty names the failing row in the report.
        EXPECT_STREQ(common::FunctionTag(c.pretty).c_str(), c.tag) << c.pretty;
    }
}

TEST(FunctionTag, CutsWhatDoesNotFit) {
    std::string longName = "void " + std::string(400, 'n') + "()";
    // The name has 400 characters. The expected tag is its first 255 characters, with the return
    // type and parentheses gone.
    EXPECT_EQ(std::string(common::FunctionTag(longName.c_str()).c_str()), std::string(255, 'n'));
}

// Serialises appends to g_tags by sink calls from any logging thread.
std::mutex g_tagsMutex;
std::vector<std::string> g_tags;
void captureTag(const char* tag, int, const char*) {
    std::lock_guard lock(g_tagsMutex);
    g_tags.push_back(tag);
}

}  // namespace

namespace utility::ufile {
void makeDir() {
    LOGP("make dir failed! error = %d.", 5);
    [] { LOGP("in a lambda"); }();
}
}  // namespace utility::ufile

namespace {

TEST(FunctionTag, LogCallSitesTagThemselves) {
    // Cleared first because g_tags lives at namespace level and would keep tags from an earlier
    // run of this test.
    g_tags.clear();
    common::LogSink previous = common::setLogSink(captureTag);
    utility::ufile::makeDir();
    LOGT("wWinMain", "own tag");
    // The previous sink is restored before the comparison, so later tests log through it again.
    common::setLogSink(previous);
    // The call inside the lambda gets the lambda's tag, which ends in "::<lambda()>::operator ()".
    // LOGT uses the tag it is given.
    EXPECT_EQ(g_tags,
              (std::vector<std::string>{"utility::ufile::makeDir",
                                        "utility::ufile::makeDir::<lambda()>::operator ()", "wWinMain"}));
}

}  // namespace
