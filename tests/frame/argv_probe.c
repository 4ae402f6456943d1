/* Test helper: prints argc and each argument on a line of its own; with the
 * single argument "--stdin" it copies its standard input to standard output
 * instead. */
#include <stdio.h>
#include <string.h>

int main(int argc, char **argv) {
  if (argc == 2 && strcmp(argv[1], "--stdin") == 0) {
    int c;
    while ((c = getchar()) != EOF) putchar(c);
    return 0;
  }
  printf("%d\n", argc);
  for (int i = 0; i < argc; ++i) printf("%s\n", argv[i]);
  return 0;
}
