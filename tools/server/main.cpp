/*
 * Reads the command line, starts the server and keeps the process alive until SIGINT or SIGTERM
 * arrives, then shuts down in the normal way.
 */
#include "tools/ToolMain.h"
#include "tools/server/AvatarServer.h"

#include <CLI/CLI.hpp>

#include <csignal>
#include <iostream>

namespace {

constexpr int kBadUsage = 2;

void ServeUntilInterrupted(server::AvatarServer::Options options) {
    // Blocked before the server starts its threads, which inherit the mask.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    const server::AvatarServer running(std::move(options));
    // Printed after construction, when a port of 0 has become a real one, and flushed so that a
    // reader on a pipe gets it at once.
    std::cout << running.configUrl() << '\n' << std::flush;
    int received = 0;
    // Returns instead of killing the process, so the server's destructor runs.
    sigwait(&signals, &received);
}

int Run(int argc, char** argv) {
    server::AvatarServer::Options options;
    CLI::App app("The avatar, shop and resource servers, for local use.");
    app.add_option("--root", options.root, "The data folder")->required();
    app.add_option("--port", options.port, "The loopback port; a free one by default")->check(CLI::Range(0, 65535));
    app.add_option("--token", options.token, "The only avatar token to accept");
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& help) {
        // Only a request for help ends here; errors in the arguments pass on to RunTool.
        return app.exit(help);
    }
    ServeUntilInterrupted(std::move(options));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return tools::RunTool("avatar-server", kBadUsage, [&] { return Run(argc, argv); });
}
