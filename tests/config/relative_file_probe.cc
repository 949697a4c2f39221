// Prints the configuration path that vantrel would use by default, as this program finds it
// beside its own executable file. Started by RelativeFileTest through a symbolic link.
#include <iostream>

#include "config/config.h"

int main() {
  std::cout << vantrel::RelativeFile("vantrel.ini") << "\n";
  return 0;
}
