#include "service/banner.h"

#include <unistd.h>

#include <string>

#include "service/fd_output.h"
#include "support/about.h"

namespace vantrel {

std::string BannerText() {
  const std::string rule(40, '-');
  std::string text;
  text.append("welcome to our website ").append(kWebsite).append("\n");
  text.append(rule).append("\n");
  text.append("腾讯扣扣：").append(kContactNumber).append("\n");
  text.append("电子邮箱：").append(kContactEmail).append("\n");
  text.append(rule).append("\n");
  return text;
}

void Welcome() {
  // Straight to the descriptor: nothing is held in a buffer, and a closed standard output
  // must not stop the program.
  (void)WriteAll(STDOUT_FILENO, BannerText());
}

}  // namespace vantrel
