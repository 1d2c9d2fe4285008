/* Counts the guest instructions a program runs under qemu-user, as a TCG plugin:
 *   qemu-arm -plugin ./insn_plugin.so,mark=0xADDR[,profile=on] -d plugin PROGRAM
 *
 * Every translated block adds its instruction count to a counter each time it runs (an inline
 * 64-bit add, cheap enough to leave the program's speed nearly as it is). Each time the block at
 * the mark address (a function the program calls between the parts it wants counted) runs, the
 * counter is written down; at the end the plugin prints
 *   marks: N1 N2 ...        the counter at every mark, in order
 *   total: N                every instruction of the run
 * and with profile=on one line per block, "block ADDR INSNS RUNS", which a symbol table maps
 * to functions. Counts are deterministic: the same binary and arguments count the same.
 *
 * Debian's qemu-user loads plugins but ships no plugin header; the few declarations of QEMU's
 * plugin interface (version 1) that this needs are written out below. */
#include <inttypes.h>
#include <stdbool.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

typedef uint64_t qemu_plugin_id_t;
typedef struct qemu_info_t qemu_info_t; /* not read here */
struct qemu_plugin_tb;
enum qemu_plugin_cb_flags { QEMU_PLUGIN_CB_NO_REGS };
enum qemu_plugin_op { QEMU_PLUGIN_INLINE_ADD_U64 };
typedef void (*qemu_plugin_vcpu_tb_trans_cb_t)(qemu_plugin_id_t id, struct qemu_plugin_tb *tb);
typedef void (*qemu_plugin_vcpu_udata_cb_t)(unsigned int vcpu_index, void *userdata);
typedef void (*qemu_plugin_udata_cb_t)(qemu_plugin_id_t id, void *userdata);

void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t id, qemu_plugin_vcpu_tb_trans_cb_t cb);
void qemu_plugin_register_vcpu_tb_exec_cb(struct qemu_plugin_tb *tb, qemu_plugin_vcpu_udata_cb_t cb,
                                          enum qemu_plugin_cb_flags flags, void *userdata);
void qemu_plugin_register_vcpu_tb_exec_inline(struct qemu_plugin_tb *tb, enum qemu_plugin_op op,
                                              void *ptr, uint64_t imm);
size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb *tb);
uint64_t qemu_plugin_tb_vaddr(const struct qemu_plugin_tb *tb);
void qemu_plugin_register_atexit_cb(qemu_plugin_id_t id, qemu_plugin_udata_cb_t cb, void *userdata);
void qemu_plugin_outs(const char *string);

EXPORT int qemu_plugin_version = 1;

/* The program is single-threaded, so one counter serves. */
static uint64_t executed;
static uint64_t mark_address = UINT64_MAX;
static bool profile;

static uint64_t *marks;
static size_t mark_count, mark_room;

/* Per translated block, for the profile: where it starts, its size, how often it ran. */
struct Block {
    uint64_t vaddr, insns, runs;
    struct Block *next;
};
static struct Block *blocks;

static void on_mark(unsigned int vcpu_index, void *userdata) {
    (void)vcpu_index, (void)userdata;
    if (mark_count == mark_room) {
        mark_room = mark_room ? 2 * mark_room : 1024;
        marks = realloc(marks, mark_room * sizeof *marks);
        if (!marks) abort();
    }
    marks[mark_count++] = executed;
}

static void on_translate(qemu_plugin_id_t id, struct qemu_plugin_tb *tb) {
    (void)id;
    const uint64_t insns = qemu_plugin_tb_n_insns(tb);
    qemu_plugin_register_vcpu_tb_exec_inline(tb, QEMU_PLUGIN_INLINE_ADD_U64, &executed, insns);
    if (qemu_plugin_tb_vaddr(tb) == mark_address) {
        qemu_plugin_register_vcpu_tb_exec_cb(tb, on_mark, QEMU_PLUGIN_CB_NO_REGS, NULL);
    }
    if (profile) {
        struct Block *block = calloc(1, sizeof *block);
        if (!block) abort();
        block->vaddr = qemu_plugin_tb_vaddr(tb);
        block->insns = insns;
        block->next = blocks;
        blocks = block;
        qemu_plugin_register_vcpu_tb_exec_inline(tb, QEMU_PLUGIN_INLINE_ADD_U64, &block->runs, 1);
    }
}

static void out(const char *text) {
    qemu_plugin_outs(text);
}

static void on_exit_program(qemu_plugin_id_t id, void *userdata) {
    (void)id, (void)userdata;
    char line[64];
    out("marks:");
    for (size_t k = 0; k < mark_count; ++k) {
        snprintf(line, sizeof line, " %" PRIu64, marks[k]);
        out(line);
    }
    snprintf(line, sizeof line, "\ntotal: %" PRIu64 "\n", executed);
    out(line);
    for (const struct Block *b = blocks; b; b = b->next) {
        if (b->runs == 0) continue;
        snprintf(line, sizeof line, "block %" PRIx64 " %" PRIu64 " %" PRIu64 "\n", b->vaddr,
                 b->insns, b->runs);
        out(line);
    }
}

EXPORT int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t *info, int argc,
                               char **argv) {
    (void)info;
    for (int k = 0; k < argc; ++k) {
        if (strncmp(argv[k], "mark=", 5) == 0) {
            mark_address = strtoull(argv[k] + 5, NULL, 0);
        } else if (strcmp(argv[k], "profile=on") == 0 || strcmp(argv[k], "profile=off") == 0) {
            profile = argv[k][9] == 'n';
        } else {
            fprintf(stderr, "insn_plugin: unknown argument %s\n", argv[k]);
            return -1;
        }
    }
    qemu_plugin_register_vcpu_tb_trans_cb(id, on_translate);
    qemu_plugin_register_atexit_cb(id, on_exit_program, NULL);
    return 0;
}
