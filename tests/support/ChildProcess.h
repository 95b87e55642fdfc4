// Starts a program of the build as a process of its own, for the tests and
// benchmarks that use it from outside (the app in its window, the local
// server program). Its environment is this process's with the given
// variables in place of any of the same name.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

extern char** environ;

namespace kvtest {

struct ChildStreams {
    int stdoutFd = -1;          // its standard output; -1: /dev/null
    std::string stderrPath = "/dev/null";
    int fd3 = -1;               // given to it as descriptor 3; -1: none
    int closeInChild = -1;      // a descriptor of ours it must not keep
};

// The process id, or 0 when it could not be started.
inline pid_t spawnProcess(const std::vector<std::string>& args, const std::vector<std::string>& extraEnvironment,
                          const ChildStreams& streams = {}) {
    const auto named = [](const std::string& a, const std::string& b) {
        return a.substr(0, a.find('=') + 1) == b.substr(0, b.find('=') + 1);
    };
    std::vector<std::string> variables;
    for (char** e = environ; *e; ++e)
        if (std::none_of(extraEnvironment.begin(), extraEnvironment.end(),
                         [&](const std::string& v) { return named(v, *e); }))
            variables.emplace_back(*e);
    for (const auto& v : extraEnvironment) variables.push_back(v);
    std::vector<char*> env, argv;
    for (auto& v : variables) env.push_back(v.data());
    env.push_back(nullptr);
    std::vector<std::string> copy = args;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (streams.stdoutFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, streams.stdoutFd, STDOUT_FILENO);
    } else {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, streams.stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    if (streams.fd3 >= 0) posix_spawn_file_actions_adddup2(&actions, streams.fd3, 3);
    if (streams.closeInChild >= 0) posix_spawn_file_actions_addclose(&actions, streams.closeInChild);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), env.data()) != 0) pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

}  // namespace kvtest
