#include <cstdio>

int main() {
  std::fputs("usage: kestrix [--home DIR] [--portal URL] COMMAND [ARGS]\n", stderr);
  return 2;
}
