// The demo's entry point: start up on the host it was built with, run frames until the quit
// button, shut down and hand the process over to the handheld's launcher.
#include <cstdlib>

#include "demo.h"

int main(int argc, char **argv) {
    AppRun run;
    const int status = app_start(&run, app_platform_host(), argc, argv);
    if (status != APP_STARTED) exit(status);
    while (run.state.running) app_frame(&run);
    if (app_shut_down(&run) != 0) exit(1);
    app_start_launcher();
    exit(0);
}
