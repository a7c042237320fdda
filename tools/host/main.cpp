/*
 * Starts the shared host under its program name, with a default-constructed extension.
 */
#include "tools/host/HostMain.h"

int main(int argc, char** argv) {
    HostExtension none;
    return HostMain(argc, argv, "avatar-host", none);
}
