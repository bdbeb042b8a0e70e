/*
 * Launch hands the address to SDL or, for another command or without a window, starts a program
 * through Spawn.
 */
#include "engine/DesktopUrlOpener.h"

#include <SDL.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>

#include "core/Log.h"

extern char** environ;

namespace vantry::engine {

void DesktopUrlOpener::Launch(const std::string& url) {
  if (_command.empty()) return;
  if (_window && _command.size() == 1 && _command.front() == SystemOpener) {
    if (SDL_OpenURL(url.c_str()) == 0) return;
    core::Log::Warning(std::string("Could not open the address: ") + SDL_GetError());
    return;
  }
  Spawn(url);
}

void DesktopUrlOpener::Spawn(const std::string& url) {
  std::vector<std::string> args = _command;
  args.push_back(url);
  std::vector<char*> argv;
  // argv points into the strings of args, so args must not change until the spawn call has
  // returned.
  argv.reserve(args.size() + 1);
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Children are reaped by the system: the opener never waits for them.
  static bool ignoringChildren = [] {
    // Set once, for the whole process: ended children leave no zombies, and their exit status is
    // not kept.
    struct sigaction sa {};
    sa.sa_handler = SIG_DFL;
    sa.sa_flags = SA_NOCLDWAIT;
    sigaction(SIGCHLD, &sa, nullptr);
    return true;
  }();
  (void)ignoringChildren;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, 2, 1);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself, and it tells only whether the start worked, not
  // how the program ended.
  if (rc != 0) core::Log::Warning("Could not open the address with " + _command.front() + ": " + std::strerror(rc));
}

}  // namespace vantry::engine
