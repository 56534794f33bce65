// Wren: prints its one greeting line and ends. Arguments are ignored.
#include <cstdio>

int main() {
  std::fputs(" Hello World\n", stdout);
  return 0;
}
