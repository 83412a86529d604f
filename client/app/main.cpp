#include <cstdio>

int main(int argc, char** argv)
{
    (void)argc;
    (void)argv;
    std::fprintf(stderr, "kite-client: the runtime is not built yet\n");
    return 1;
}
