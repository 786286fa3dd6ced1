// Placeholder entry point until the application class lands.
#include <cstdio>

int main() {
    std::fprintf(stderr, "Spattix - 1.0: the application is not built yet.\n");
    return 0;
}
