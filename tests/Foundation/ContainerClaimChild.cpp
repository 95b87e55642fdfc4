// The second app process of the container lock tests: claims the container
// of KV_CONTAINER as the app's launch does, says "claimed" and holds it until
// its standard input closes; refused, it prints the refusal and exits 1.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "Foundation/NSPathUtilities.h"

int main() {
    std::string refusal;
    if (!KVAppContainer::claimForProcess(&refusal)) {
        std::fprintf(stderr, "%s\n", refusal.c_str());
        return 1;
    }
    std::printf("claimed\n");
    std::fflush(stdout);
    char c;
    while (::read(STDIN_FILENO, &c, 1) > 0) {
    }
    return 0;
}
