// Prints the version the program reads from its own file: this helper's file carries a version
// resource of its own (version_probe.rc), unlike the test programs.
#include "common/UtcStamp.h"

#include <cstdio>

int main() {
    std::printf("%s\n", vakto::VersionText().toUtf8().constData());
    return 0;
}
