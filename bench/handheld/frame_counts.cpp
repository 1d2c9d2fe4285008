// The demo's own frames, pass by pass, for counting instructions under qemu (bench/handheld.sh).
// Before every pass of app_frame's table, and once after the last frame, it calls a mark
// function whose entry the counting plugin watches; the differences between the counts at
// consecutive marks are the passes' instructions. Takes the demo's options (--frames ends it)
// and prints the pass names, in order, on one line.
#include <cstdio>

#include "demo.h"

extern "C" [[gnu::noinline]] void kelvaron_count_mark(void) {
    asm volatile("" ::: "memory");  // a real function with an entry of its own
}

int main(int argc, char **argv) {
    AppRun run;
    if (app_start(&run, app_platform_host(), argc, argv) != APP_STARTED) return 1;
    while (run.state.running) {
        for (int k = 0; k < app_frame_pass_count; ++k) {
            kelvaron_count_mark();
            app_frame_passes[k].run(&run);
        }
    }
    kelvaron_count_mark();
    printf("passes:");
    for (int k = 0; k < app_frame_pass_count; ++k) printf("|%s", app_frame_passes[k].name);
    printf("\nframes: %d\n", run.frame_count);
    app_release(&run);
    return 0;
}
