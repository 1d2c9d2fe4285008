// Included ahead of every engine file in the fuzz build. clang 14 names the dispatcher of a
// target_clones function "name.ifunc", so calls from other files do not link; here such
// functions are compiled once, for the baseline CPU. The vector clones are checked against the
// plain code by the pipeline and pixel tests.
#define target_clones(...) unused
