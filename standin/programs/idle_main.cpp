// The multi-instance tools and the crash reporter: they run until ended.

#include <unistd.h>

int main() {
    for (;;)
        ::pause();
}
