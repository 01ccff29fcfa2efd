/*
 * Writes MARKER_TAG to "started" in the working directory, then exits with 0.
 */
#include <fstream>

int main()
{
    std::ofstream("started") << MARKER_TAG;
    return 0;
}
