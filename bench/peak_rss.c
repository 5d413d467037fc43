/* Runs a program with standard input from a file and output thrown away, and prints the peak
 * resident memory it reached, in KiB. The program must exit by itself, with any status (a wrong
 * input's exit 1 included); a signal is a failure. Usage: peak_rss INPUT_FILE PROGRAM [ARG...] */
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 3) {
    fputs("usage: peak_rss INPUT_FILE PROGRAM [ARG...]\n", stderr);
    return 2;
  }
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open(argv[1], O_RDONLY);
    const int out = open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    execv(argv[2], argv + 2);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) >= 126) {
    fputs("peak_rss: the program did not run to an exit of its own\n", stderr);
    return 1;
  }
  printf("%ld\n", usage.ru_maxrss);
  return 0;
}
