// A child process in a network namespace of its own, where a test may add addresses to the
// loopback interface without touching the host's network.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace vantrel::testing {

struct NamespaceRun {
  enum class Outcome {
    kFinished,     // `text` is what the body returned
    kUnavailable,  // no namespace could be made here; `text` says why
    kFailed,       // the child did not finish in time or died; `text` says how
  };
  Outcome outcome = Outcome::kFailed;
  std::string text;
};

// Forks a child that enters a new network namespace (a new user namespace with it where that
// is allowed, which needs no privilege; a network namespace alone otherwise), runs `body` there
// and hands back the text it returns. The child and whatever it started are killed once
// `limit` has passed. The body runs in a forked copy of this process: it must not use
// GoogleTest's assertions, only report through its text.
NamespaceRun RunInNewNetworkNamespace(const std::function<std::string()>& body,
                                      std::chrono::milliseconds limit);

// The lines of a body's report, one per step.
std::vector<std::string> ReportLines(const std::string& text);

// The path of the program `name` in PATH or the usual sbin directories, or nullopt.
std::optional<std::string> FindProgram(const std::string& name);

// Runs `argv` (argv[0] a path) with its output captured; empty when it exits with status 0,
// otherwise the command, its status and its output. Unbounded: call it in the body above,
// whose time limit covers it.
std::string RunCommand(const std::vector<std::string>& argv);

}  // namespace vantrel::testing
