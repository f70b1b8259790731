/*
 * Checks how a caught exception becomes a numbered RuntimeError, and how an uncaught one ends the
 * process. The first test converts stored exceptions directly. The second needs a child process
 * for each case, since the handler ends the program: a death test on Windows, fork with a pipe on
 * stderr elsewhere.
 */
#include "tessaview/base/unexpected_error.hpp"

#include <gtest/gtest.h>
#ifndef TESSAVIEW_WINDOWS
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

namespace tessaview {
namespace {

TEST(UnexpectedErrorTest, EachKindOfExceptionHasItsNumber) {
  struct Case {
    const char* name;
    // An exception_ptr holds a thrown value of any type, so the int 42 fits in the same table as
    // the standard exceptions.
    std::exception_ptr failure;
    int number;
    std::string message;
  };
  const Case cases[] = {
      {"a run-time error keeps its own",
       std::make_exception_ptr(RuntimeError(error::PathNotFound, "/gone")), 76,
       "Path not found: /gone"},
      {"running out of memory", std::make_exception_ptr(std::bad_alloc()), 7, "Out of memory"},
      {"a standard exception", std::make_exception_ptr(std::logic_error("broken")), 51,
       "Internal error: broken"},
      {"anything else", std::make_exception_ptr(42), 51, "Internal error"},
  };
  for (const Case& c : cases) {
    const RuntimeError error = unexpectedError(c.failure);
    EXPECT_EQ(error.number(), c.number) << c.name;
    EXPECT_EQ(std::string(error.what()), c.message) << c.name;
  }
}

// std::terminate, reached by an exception leaving a thread's function, ends the program with
// the numbered error and status 1, not an abort.
TEST(UnexpectedErrorTest, TerminateEndsWithANumberedError) {
  struct Case {
    const char* name;
    void (*raise)();
    const char* expected;
  };
  const Case cases[] = {
      {"out of memory", [] { throw std::bad_alloc(); }, "prog: error 7: Out of memory\n"},
      {"a run-time error", [] { throw RuntimeError(error::DiskFull); },
       "prog: error 61: Disk full\n"},
      {"anything else", [] { throw 1; }, "prog: error 51: Internal error\n"},
  };
#ifdef TESSAVIEW_WINDOWS
  // No fork there: each case in a program of its own, started again by the test itself.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const Case& c : cases) {
    // The final newline is cut off, and EXPECT_EXIT searches stderr for the rest as a regular
    // expression, a looser match than the whole-output comparison in the other branch.
    const std::string message =
        std::string(c.expected).substr(0, std::string(c.expected).size() - 1);
    EXPECT_EXIT(
        {
          endWithNumberedErrorOnTerminate("prog: error ");
          std::thread([raise = c.raise] { raise(); }).join();
          std::exit(0);
        },
        testing::ExitedWithCode(1), message)
        << c.name;
  }
#else
  for (const Case& c : cases) {
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
      ::dup2(pipeEnds[1], STDERR_FILENO);
      // Installed before the thread starts, so that the handler is in place when raise() throws.
      // If the program outlived the throw, the exit status 0 below would fail the test.
      endWithNumberedErrorOnTerminate("prog: error ");
      std::thread([raise = c.raise] { raise(); }).join();
      ::_exit(0);
    }
    ::close(pipeEnds[1]);
    // read() reports the end only when no write end is open, so the parent has closed its own
    // first; otherwise this loop would never finish.
    std::string written;
    char buffer[256];
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
      written.append(buffer, static_cast<std::size_t>(got));
    ::close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // False if a signal ended the child, as abort() would.
    EXPECT_TRUE(WIFEXITED(status)) << c.name;
    EXPECT_EQ(WEXITSTATUS(status), 1) << c.name;
    EXPECT_EQ(written, c.expected) << c.name;
  }
#endif
}

}  // namespace
}  // namespace tessaview
