// gtest.h -- the few googletest macros the inflater test uses, for its
// mingw build: googletest does not build with mingw's win32 threads (its
// Notification is made of std::mutex, which they lack). One thread, tests
// run in the order they are defined, a failure's message on standard
// output with the traces in scope; main() exits 1 when any test failed.
#ifndef VLRK_MINI_GTEST_H
#define VLRK_MINI_GTEST_H

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace mini_gtest {

// Collects tests in one shared State while static objects are initialised, then runs them from
// main(). TEST defines a static function and a Registrar object that appends it to the list. A
// check that fails builds a temporary Report, which gathers the streamed text and prints it from
// its destructor. The ASSERT_ forms also leave the test function by way of Fatal, while the
// EXPECT_ forms let it go on. main() clears the failure count and the skip flag before each test
// and reads them after it, so both describe only the test just run.
struct State {
    struct Test {
        std::string name;
        void (*run)();
    };
    std::vector<Test> tests;
    std::vector<std::string> traces;
    int failures = 0;
    bool skipped = false;
};
// A function's static is built on the first call, so a Registrar in any source file finds the list
// ready, whatever order static objects are initialised in.
inline State &TheState() {
    static State state;
    return state;
}

struct Registrar {
    Registrar(const char *name, void (*run)()) { TheState().tests.push_back({name, run}); }
};

// A failure (or a skip), reported when the statement that made it ends.
class Report {
  public:
    Report(const char *file, int line, bool skip) : file_(file), line_(line), skip_(skip) {}
    // The destructor does the counting and printing, so a copy would report one failure twice.
    Report(const Report &) = delete;
    ~Report() {
        State &state = TheState();
        if (skip_) {
            // A skip leaves before the failure count, and prints no traces.
            state.skipped = true;
            std::printf("skipped: %s\n", text_.str().c_str());
            return;
        }
        ++state.failures;
        std::printf("%s:%d: Failure\n%s\n", file_, line_, text_.str().c_str());
        // Innermost trace first: the newest is at the back of the vector.
        for (auto it = state.traces.rbegin(); it != state.traces.rend(); ++it)
            std::printf("  trace: %s\n", it->c_str());
    }
    template <typename T> Report &operator<<(const T &value) {
        text_ << value;
        return *this;
    }

  private:
    const char *file_;
    int line_;
    bool skip_;
    std::ostringstream text_;
};
// Lets `return Fatal() = report << ...;` end a test function.
struct Fatal {
    // Assignment binds more weakly than <<, so the whole message is streamed first. The void
    // result is what a void function may return, so these forms work only there.
    void operator=(const Report &) {}
};

struct Trace {
    explicit Trace(const std::string &text) { TheState().traces.push_back(text); }
    // Removes the last trace, not its own by name, so Trace objects must end in the reverse order
    // of their creation, as locals of nested scopes do.
    ~Trace() { TheState().traces.pop_back(); }
    Trace(const Trace &) = delete;
};

} // namespace mini_gtest

// Two steps, because ## pastes its operands unexpanded: with one, each variable would be called
// trace___LINE__ and two in one scope would clash.
#define MINI_GTEST_JOIN2(a, b) a##b
#define MINI_GTEST_JOIN(a, b) MINI_GTEST_JOIN2(a, b)
#define TEST(suite, name)                                                                          \
    static void suite##_##name();                                                                  \
    static mini_gtest::Registrar suite##_##name##_registrar(#suite "." #name, suite##_##name);     \
    static void suite##_##name()
#define ADD_FAILURE() mini_gtest::Report(__FILE__, __LINE__, false)
#define GTEST_SKIP() return mini_gtest::Fatal() = mini_gtest::Report(__FILE__, __LINE__, true)
#define SCOPED_TRACE(text) mini_gtest::Trace MINI_GTEST_JOIN(trace_, __LINE__)(text)
// The empty branch gives the macro an else of its own, so an else written after the check still
// belongs to the caller's if. Text streamed by the caller is evaluated only on failure.
#define MINI_GTEST_CHECK(ok, text)                                                                 \
    if (ok)                                                                                        \
        ;                                                                                          \
    else                                                                                           \
        ADD_FAILURE() << "expected " << text << " "
#define MINI_GTEST_ASSERT(ok, text)                                                                \
    if (ok)                                                                                        \
        ;                                                                                          \
    else                                                                                           \
        return mini_gtest::Fatal() = ADD_FAILURE() << "expected " << text << " "
#define EXPECT_TRUE(c) MINI_GTEST_CHECK(c, #c)
#define EXPECT_EQ(a, b) MINI_GTEST_CHECK((a) == (b), #a " == " #b)
#define ASSERT_GE(a, b) MINI_GTEST_ASSERT((a) >= (b), #a " >= " #b)
#define ASSERT_GT(a, b) MINI_GTEST_ASSERT((a) > (b), #a " > " #b)
#define ASSERT_EQ(a, b) MINI_GTEST_ASSERT((a) == (b), #a " == " #b)
#define ASSERT_NE(a, b) MINI_GTEST_ASSERT((a) != (b), #a " != " #b)

int main() {
    mini_gtest::State &state = mini_gtest::TheState();
    int failed = 0;
    for (const auto &test : state.tests) {
        state.failures = 0;
        state.skipped = false;
        test.run();
        // A failure outranks a skip when a test has both.
        std::printf("%s %s\n",
                    state.failures  ? "FAILED"
                    : state.skipped ? "SKIPPED"
                                    : "ok",
                    test.name.c_str());
        // Adds one for each failed test, however many of its checks failed.
        failed += state.failures != 0;
    }
    std::printf("%d of %zu tests failed\n", failed, state.tests.size());
    return failed ? 1 : 0;
}

#endif
