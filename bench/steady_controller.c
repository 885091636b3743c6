/* The least a controller can be: answers every state line with the same keys ("ul", turning on
 * the spot), reading and writing with single system calls. What the windowless runner's pipe
 * costs, with nothing of a controller's own work beside it. */
#include <string.h>
#include <unistd.h>

int main(void) {
    char buffer[65536];
    ssize_t n;
    while ((n = read(0, buffer, sizeof buffer)) > 0) {
        for (const char* p = buffer; (p = memchr(p, '\n', (size_t)(buffer + n - p))) != NULL; ++p)
            if (write(1, "ul\n", 3) != 3) return 1;
    }
    return 0;
}
