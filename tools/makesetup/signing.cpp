/*
 * Runs an external signing program as a child process and waits for its verdict. SignInstaller
 * fetches the password, if one is configured, builds the argument list, forks, feeds the password
 * through a pipe and turns the exit status into success or a failure message. CheckSigningSettings
 * is separate and is not called from here.
 */
#include "signing.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tool_log.h"

namespace {

// The descriptor on which the signer finds the password.
constexpr int PasswordDescriptor = 3;

// A non-empty pkcs12 takes precedence over certificate and key. Only the descriptor's path stands
// in for the password, so the list holds no secret.
std::vector<std::string> SignerArguments(const SigningSettings& settings, const std::string& input,
                                         const std::string& output) {
  std::vector<std::string> arguments = {settings.program, "sign"};
  if (!settings.pkcs12.empty()) {
    arguments.insert(arguments.end(), {"-pkcs12", settings.pkcs12});
  } else {
    arguments.insert(arguments.end(), {"-certs", settings.certificate, "-key", settings.key});
  }
  if (!settings.passwordEnv.empty())
    arguments.insert(arguments.end(), {"-readpass", "/dev/fd/" + std::to_string(PasswordDescriptor)});
  if (!settings.timestampUrl.empty()) arguments.insert(arguments.end(), {"-t", settings.timestampUrl});
  if (!settings.description.empty()) arguments.insert(arguments.end(), {"-n", settings.description});
  arguments.insert(arguments.end(), {"-h", "sha256", "-in", input, "-out", output});
  return arguments;
}

}  // namespace

void CheckSigningSettings(const SigningSettings& settings, const std::string& place) {
  // One of the two is enough to count: pkcs12 together with just a key is refused as well.
  bool pair = !settings.certificate.empty() || !settings.key.empty();
  if (!settings.pkcs12.empty() && pair)
    Fail(place + "signing takes either \"pkcs12\" or \"certificate\" and \"key\", not both");
  if (settings.pkcs12.empty() && (settings.certificate.empty() || settings.key.empty()))
    Fail(place + "signing needs \"pkcs12\", or \"certificate\" and \"key\"");
  if (settings.program.empty()) Fail(place + "the signing program is empty");
}

void SignInstaller(const SigningSettings& settings, const std::string& input,
                   const std::string& output) {
  std::string password;
  bool withPassword = !settings.passwordEnv.empty();
  if (withPassword) {
    // A variable that is set but empty is accepted; the signer then meets end of file at once.
    const char* value = std::getenv(settings.passwordEnv.c_str());
    if (!value)
      Fail("the environment variable " + settings.passwordEnv +
           " that should hold the signing key's password is not set");
    password = value;
  }
  std::vector<std::string> arguments = SignerArguments(settings, input, output);
  // These pointers lead into the strings of arguments, which must stay unchanged until exec.
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  int pipe[2] = {-1, -1};
  // Close-on-exec keeps the write end out of the signer, which would otherwise hold its own pipe
  // open and never see end of file.
  if (withPassword && pipe2(pipe, O_CLOEXEC) != 0) Fail("cannot make a pipe for the signer");
  // Our buffered output goes out before anything the signer prints.
  std::fflush(stdout);
  pid_t child = fork();
  if (child < 0) Fail("cannot start " + settings.program);
  if (child == 0) {
    // The read end becomes descriptor 3, open across exec; nothing else of
    // ours is passed on.
    if (withPassword) {
      if (pipe[0] == PasswordDescriptor) {
        // dup2 onto itself keeps close-on-exec: clear it instead.
        if (fcntl(pipe[0], F_SETFD, 0) < 0) _exit(127);
      } else if (dup2(pipe[0], PasswordDescriptor) < 0) {
        _exit(127);
      }
    }
    execvp(argv[0], argv.data());
    // Reached only when exec failed; _exit skips the exit handlers and stdio buffers copied from
    // the parent.
    _exit(127);
  }
  if (withPassword) {
    close(pipe[0]);
    // A password is far smaller than a pipe's buffer: the write does not
    // wait for the signer.
    const char* next = password.data();
    std::size_t left = password.size();
    while (left > 0) {
      ssize_t written = write(pipe[1], next, left);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) break;
      next += written;
      left -= std::size_t(written);
    }
    // Closing the write end gives the signer its end of file, so it must come before the wait.
    close(pipe[1]);
    // The copy in memory is not needed any longer.
    std::memset(password.data(), 0, password.size());
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // 127 is what the child returns when it could not start the program, so it is told apart from a
  // signer that ran and failed.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
    Fail("cannot run the signing program " + settings.program);
  // A signer ended by a signal has no exit status, and the message then leaves it out.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    Fail("signing with " + settings.program + " failed" +
         (WIFEXITED(status) ? " (exit status " + std::to_string(WEXITSTATUS(status)) + ")" : ""));
}
