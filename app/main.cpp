// The demo's entry point on the desktop and the handheld: start up on the host it was built with,
// run frames until the quit button, shut down and let the host hand the process over (to the
// handheld's launcher) or end it.
#include <cstdlib>

#include "demo.h"

int main(int argc, char **argv) {
    AppHost *host = app_platform_host();
    AppRun run;
    const int status = app_start(&run, host, argc, argv);
    if (status != APP_STARTED) exit(status);
    while (run.state.running) app_frame(&run);
    if (app_shut_down(&run) != 0) exit(1);
    if (host->hand_over != nullptr) host->hand_over(host);
    exit(0);
}
