/* cycles.c: a QEMU TCG plugin (API version 1, QEMU 7.2 user mode) with a timing model of a 200 MHz
 * ARM920T (ARM9TDMI core, 16 KiB I-cache, 16 KiB D-cache, 16-word write buffer, SDRAM behind an AHB
 * bus): it turns the guest's executed instructions into estimated core cycles. README.md beside it has the
 * model, where each figure comes from, the validation and the limits. In brief:
 *
 *   core    each ARM instruction word is decoded once, at translation time, into a static cost
 *           (ARM9TDMI cycle table: data op 1, +1 register-specified shift; LDR/STR 1; LDM/STM
 *           max(n,2); MUL/MLA `mul`, long multiplies `mull`; SWP 2; SWI 3), the registers it reads,
 *           and the register a load delivers late. A taken branch or PC write (seen when the next
 *           executed instruction is not at vaddr+4) adds the pipeline refill: +2 for B/BL/BX and data
 *           ops to PC, +4 for LDR/LDM loading PC. A condition-failed instruction costs 1 (a load or
 *           store is known to have failed when it made no memory access).
 *   interlock  a register scoreboard: word loads deliver one cycle late (+1 if the next instruction
 *           reads the register), byte/halfword/signed loads two cycles late (+2 next, +1 the one
 *           after), LDM's last loaded register like a word load.
 *   caches  I and D: 8 sets x 64 ways x 32-byte lines, pseudo-random replacement (the ARM920T reset
 *           default; `repl=rr` for round-robin). D is write-back, allocate on read miss only, two
 *           dirty bits per line (half-line write-backs of 4 or 8 words as one burst).
 *   memory  a line fill stalls the core `fill` cycles and first waits for the write buffer to drain
 *           (reads never pass buffered writes). Store misses and cast-outs go to the write buffer
 *           (16 words, 4 addresses, non-merging; STM split at 4-word boundaries); each entry drains in
 *           `write_setup + words * word_write` cycles, and the core stalls only when it is full.
 *
 * Arguments (all optional): fill=40 word_write=4 write_setup=8 mul=3 mull=5 repl=random|rr
 * wb_words=16 wb_addrs=4 mhz=200. Results go out through qemu_plugin_outs (use `-d plugin`).
 *
 * Two arguments serve the engine's benchmark (bench/handheld.sh) and change no figure:
 *   mark=0xADDR   each time the instruction at ADDR (the entry of a function the program calls
 *                 between the parts it wants measured) runs, the counters are written down; the
 *                 report then has one line "mark: INSNS CYCLES DMISSES WRITE_CYCLES DFILL_CYCLES"
 *                 per mark, in order, the running totals at that moment.
 *   profile=on    one line "block ADDR INSNS CYCLES DMISSES" per translated block that ran: the
 *                 instructions it executed, the cycles they took (their own cost, the interlocks
 *                 before them, their fetch and data misses and write-buffer waits) and their D-cache
 *                 misses; a symbol table maps the blocks to functions.
 * Per-vCPU state lives in plain globals: qemu-arm runs a single-threaded guest on one thread. */
#include <emmintrin.h>
#include <inttypes.h>
#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* ---- the QEMU 7.2 plugin API (include/qemu/qemu-plugin.h, QEMU_PLUGIN_VERSION 1), written out ---- */
typedef uint64_t qemu_plugin_id_t;
typedef struct {
    const char *target_name;
    struct { int min, cur; } version;
    bool system_emulation;
    union { struct { int smp_vcpus, max_vcpus; } system; };
} qemu_info_t;
struct qemu_plugin_tb;
struct qemu_plugin_insn;
typedef uint32_t qemu_plugin_meminfo_t; /* bits 4..6 size shift, bit 17 store (see the accessors) */
enum qemu_plugin_cb_flags { QEMU_PLUGIN_CB_NO_REGS, QEMU_PLUGIN_CB_R_REGS, QEMU_PLUGIN_CB_RW_REGS };
enum qemu_plugin_mem_rw { QEMU_PLUGIN_MEM_R = 1, QEMU_PLUGIN_MEM_W, QEMU_PLUGIN_MEM_RW };
typedef void (*qemu_plugin_vcpu_udata_cb_t)(unsigned int vcpu_index, void *userdata);
typedef void (*qemu_plugin_vcpu_mem_cb_t)(unsigned int vcpu_index, qemu_plugin_meminfo_t info, uint64_t vaddr,
                                          void *userdata);
void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t, void (*)(qemu_plugin_id_t, struct qemu_plugin_tb *));
void qemu_plugin_register_vcpu_insn_exec_cb(struct qemu_plugin_insn *, qemu_plugin_vcpu_udata_cb_t,
                                            enum qemu_plugin_cb_flags, void *);
void qemu_plugin_register_vcpu_mem_cb(struct qemu_plugin_insn *, qemu_plugin_vcpu_mem_cb_t,
                                      enum qemu_plugin_cb_flags, enum qemu_plugin_mem_rw, void *);
size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb *);
struct qemu_plugin_insn *qemu_plugin_tb_get_insn(const struct qemu_plugin_tb *, size_t);
const void *qemu_plugin_insn_data(const struct qemu_plugin_insn *);
size_t qemu_plugin_insn_size(const struct qemu_plugin_insn *);
uint64_t qemu_plugin_insn_vaddr(const struct qemu_plugin_insn *);
unsigned int qemu_plugin_mem_size_shift(qemu_plugin_meminfo_t);
bool qemu_plugin_mem_is_store(qemu_plugin_meminfo_t);
void qemu_plugin_register_atexit_cb(qemu_plugin_id_t, void (*)(qemu_plugin_id_t, void *), void *);
void qemu_plugin_outs(const char *);

__attribute__((visibility("default"))) int qemu_plugin_version = 1;

/* ---- parameters ---- */
static unsigned p_fill = 40;        /* core cycles a line fill stalls the core (8 words from SDRAM) */
static unsigned p_word_write = 4;   /* core cycles to drain one buffered word (2 bus cycles at 100 MHz) */
static unsigned p_write_setup = 8;  /* core cycles per buffered address (non-sequential access start) */
static unsigned p_mul = 3;          /* MUL/MLA: 1 + m, m = 2 multiplier iterations (16-bit Rs) */
static unsigned p_mull = 5;         /* UMULL/SMULL/UMLAL/SMLAL: 2 + m, m = 3 */
static unsigned p_wb_words = 16, p_wb_addrs = 4, p_mhz = 200;
static bool p_round_robin = false;

/* ---- static, per-instruction information decoded at translation time ---- */
enum { F_V5 = 1, F_THUMB = 2, F_MEM = 4 };
typedef struct Insn {
    uint32_t vaddr, line;   /* address, and its 32-byte line number */
    uint16_t srcs;          /* registers read */
    uint8_t base;           /* cycles when executed and control flow falls through */
    uint8_t taken;          /* extra cycles when the next executed instruction is not at vaddr + 4 */
    int8_t ldreg;           /* register the instruction loads late (-1: none) */
    uint8_t ldlat;          /* its extra latency: 1 word (and LDM's last register), 2 byte/halfword */
    uint8_t flags;
    uint64_t runs, cycles, dmisses; /* for profile=on: what this instruction cost in all */
} Insn;

#define BIT(r) (1u << (r))

static void decode_dp(Insn *d, uint32_t w, bool reg) {
    unsigned op = (w >> 21) & 15, rn = (w >> 16) & 15, rd = (w >> 12) & 15;
    if (op != 13 && op != 15) d->srcs |= BIT(rn);        /* MOV, MVN have no first operand */
    if (reg) {
        d->srcs |= BIT(w & 15);
        if (w & 0x10) { d->srcs |= BIT((w >> 8) & 15); d->base += 1; } /* register-specified shift */
    }
    if (rd == 15 && (op < 8 || op > 11)) d->taken = 2;     /* writes PC: pipeline refill */
}

static void decode(Insn *d, uint32_t w) {
    unsigned rn = (w >> 16) & 15, rd = (w >> 12) & 15, rs = (w >> 8) & 15, rm = w & 15;
    d->srcs = 0; d->base = 1; d->taken = 0; d->ldreg = -1; d->ldlat = 0; d->flags = 0;
    if ((w >> 28) == 0xF) {                                 /* unconditional space: ARMv5 only */
        d->flags |= F_V5;
        if ((w & 0x0E000000) == 0x0A000000) d->taken = 2;   /* BLX immediate */
        else if ((w & 0x0D70F000) == 0x0550F000) d->srcs = BIT(rn) | ((w & 0x02000000) ? BIT(rm) : 0); /* PLD */
        return;
    }
    switch ((w >> 25) & 7) {
    case 0:
        if ((w & 0x0FC000F0) == 0x00000090) {               /* MUL, MLA */
            d->base = p_mul;
            d->srcs = BIT(rm) | BIT(rs) | ((w & BIT(21)) ? BIT(rd) : 0);
        } else if ((w & 0x0F8000F0) == 0x00800090) {        /* UMULL, UMLAL, SMULL, SMLAL */
            d->base = p_mull;
            d->srcs = BIT(rm) | BIT(rs) | ((w & BIT(21)) ? BIT(rd) | BIT(rn) : 0);
        } else if ((w & 0x0FB00FF0) == 0x01000090) {        /* SWP, SWPB */
            d->base = 2; d->flags |= F_MEM; d->srcs = BIT(rn) | BIT(rm);
            d->ldreg = rd; d->ldlat = (w & BIT(22)) ? 2 : 1;
        } else if ((w & 0x0E000090) == 0x00000090 && (w & 0x60)) { /* LDRH, STRH, LDRSB, LDRSH, LDRD, STRD */
            unsigned op = (w >> 5) & 3;
            d->flags |= F_MEM;
            d->srcs = BIT(rn) | ((w & BIT(22)) ? 0 : BIT(rm));
            if (w & BIT(20)) {                              /* loads: halfword and signed, 2 cycles late */
                if (rd == 15) d->taken = 4; else { d->ldreg = rd; d->ldlat = 2; }
            } else if (op == 1) {
                d->srcs |= BIT(rd);                         /* STRH */
            } else if (op == 2) {                           /* LDRD (ARMv5TE): two words */
                d->flags |= F_V5; d->base = 2; d->ldreg = (rd + 1) & 15; d->ldlat = 1;
            } else {                                        /* STRD (ARMv5TE) */
                d->flags |= F_V5; d->base = 2; d->srcs |= BIT(rd) | BIT((rd + 1) & 15);
            }
        } else if ((w & 0x0F900000) == 0x01000000) {        /* miscellaneous: opcodes 10xx with S = 0 */
            if ((w & 0x0FFFFFD0) == 0x012FFF10) {           /* BX, BLX register */
                d->srcs = BIT(rm); d->taken = 2;
                if (w & 0x20) d->flags |= F_V5;
            } else if ((w & 0x0FFF0FF0) == 0x016F0F10) {    /* CLZ */
                d->srcs = BIT(rm); d->flags |= F_V5;
            } else if ((w & 0x0FB0FFF0) == 0x0120F000) {    /* MSR register */
                d->srcs = BIT(rm);
            } else if ((w & 0x0F9000F0) == 0x01000050) {    /* QADD, QSUB, QDADD, QDSUB */
                d->srcs = BIT(rm) | BIT(rn); d->flags |= F_V5;
            } else if ((w & 0x0F900090) == 0x01000080) {    /* SMULxy, SMLAxy, SMULWy, SMLALxy... */
                d->srcs = BIT(rm) | BIT(rs) | BIT(rd) | BIT(rn); d->base = 2; d->flags |= F_V5;
            }                                               /* MRS and the rest: 1 */
        } else {
            decode_dp(d, w, true);
        }
        break;
    case 1:
        if ((w & 0x0F900000) != 0x03000000) decode_dp(d, w, false); /* else MSR immediate, MOVW/MOVT: 1 */
        break;
    case 2: case 3:                                         /* LDR, STR, LDRB, STRB */
        if ((w & 0x0E000010) == 0x06000010) break;          /* media / undefined space */
        d->flags |= F_MEM;
        d->srcs = BIT(rn) | ((w & BIT(25)) ? BIT(rm) : 0);
        if (w & BIT(20)) {
            if (rd == 15) d->taken = 4;                     /* LDR PC: 5 cycles */
            else { d->ldreg = rd; d->ldlat = (w & BIT(22)) ? 2 : 1; }
        } else {
            d->srcs |= BIT(rd);
        }
        break;
    case 4: {                                               /* LDM, STM */
        unsigned list = w & 0xFFFF, n = __builtin_popcount(list);
        d->flags |= F_MEM;
        d->base = n < 2 ? 2 : n;
        d->srcs = BIT(rn);
        if (w & BIT(20)) {
            if (list & BIT(15)) d->taken = 4;               /* LDM with PC: n + 4 */
            else if (list) { d->ldreg = 31 - __builtin_clz(list); d->ldlat = 1; } /* last loaded */
        } else {
            d->srcs |= list;
        }
        break;
    }
    case 5: d->taken = 2; break;                            /* B, BL: 3 cycles taken, 1 not */
    case 6: break;                                          /* coprocessor load/store (no FPU): 1 */
    case 7: if (w & BIT(24)) d->base = 3; break;            /* SWI 3; CDP/MRC/MCR 1 */
    }
}

/* ---- machine state (one vCPU) ---- */
#define SETS 8
#define WAYS 64
#define WBMAX 16
typedef struct Cache { uint32_t tag[SETS][WAYS] __attribute__((aligned(16))); uint8_t dirty[SETS][WAYS]; uint8_t hint[SETS], rr[SETS]; } Cache;
static Cache ic, dc;
static uint32_t rng = 0x2545F491u;

static uint64_t now;                     /* core cycles so far */
static const Insn *cur;                  /* instruction in flight (its cost is settled at the next one) */
static unsigned cur_mem;                 /* memory accesses it made */
static uint64_t seq;                     /* executed-instruction sequence number */
static uint64_t reg_ready[16], ready_max;/* scoreboard: cycle at which a late-loaded register is usable */
static uint32_t last_iline = 0xFFFFFFFFu, last_dline = 0xFFFFFFFFu;
static int last_dway;

typedef struct { uint64_t done; uint32_t words; } WBEntry;
static WBEntry wb[WBMAX];
static unsigned wb_head, wb_count, wb_used;
static uint64_t wb_last_done, bus_free, wb_tail_seq;
static uint32_t wb_tail_next;

/* marks and the profile */
static uint64_t p_mark = UINT64_MAX;
static bool p_profile;
typedef struct Mark { uint64_t insns, cycles, dmisses, write, dfill; } Mark;
static Mark *marks;
static size_t n_marks, marks_room;
typedef struct Block { Insn *insns; size_t n; struct Block *next; } Block;
static Block *blocks;
static uint64_t cur_start;               /* when the instruction in flight started */

/* statistics */
static uint64_t n_insns, n_v5, n_thumb, n_loads, n_stores;
static uint64_t n_imiss, n_dmiss, n_wb_lines, n_wb_halves, n_wb_stores, n_wb_entries, n_wb_full;
static uint64_t c_base, c_interlock, c_branch, c_imiss, c_dmiss, c_write;

static inline int cache_find(Cache *c, unsigned set, uint32_t line) {
    if (c->tag[set][c->hint[set]] == line) return c->hint[set];
    const __m128i key = _mm_set1_epi32((int)line);
    const __m128i *t = (const __m128i *)c->tag[set];
    for (int i = 0; i < WAYS / 4; i += 4) {
        unsigned m = (unsigned)_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_load_si128(t + i), key)))
                   | (unsigned)_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_load_si128(t + i + 1), key))) << 4
                   | (unsigned)_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_load_si128(t + i + 2), key))) << 8
                   | (unsigned)_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_load_si128(t + i + 3), key))) << 12;
        if (m) { int way = i * 4 + __builtin_ctz(m); c->hint[set] = (uint8_t)way; return way; }
    }
    return -1;
}

static inline int victim(Cache *c, unsigned set) {
    if (p_round_robin) return c->rr[set]++ & (WAYS - 1);
    rng ^= rng << 13; rng ^= rng >> 17; rng ^= rng << 5;   /* xorshift32: a fixed-seed pseudo-random victim */
    return (int)(rng >> 26);
}

static inline void wb_retire(uint64_t t) {
    while (wb_count && wb[wb_head].done <= t) {
        wb_used -= wb[wb_head].words;
        wb_head = (wb_head + 1) % WBMAX;
        wb_count--;
    }
}

/* The core waits until the oldest buffered entry has drained. */
static inline void wb_wait_oldest(void) {
    uint64_t t = wb[wb_head].done;
    if (t > now) { c_write += t - now; now = t; }
    n_wb_full++;
    wb_retire(now);
}

/* Queue a new write-buffer entry of `words` words at the current time. */
static void wb_push(unsigned words) {
    wb_retire(now);
    while (wb_count && (wb_count >= p_wb_addrs || wb_used + words > p_wb_words)) wb_wait_oldest();
    uint64_t start = now;
    if (bus_free > start) start = bus_free;
    if (wb_last_done > start) start = wb_last_done;
    uint64_t done = start + p_write_setup + (uint64_t)words * p_word_write;
    unsigned slot = (wb_head + wb_count) % WBMAX;
    wb[slot].done = done; wb[slot].words = words;
    wb_count++; wb_used += words; wb_last_done = done;
    n_wb_entries++;
}

/* A store that missed the D-cache: extend the newest entry when it is the same STM's next word within
 * the same 4-word block and still waiting, else take a new address. */
static void wb_store(uint32_t addr) {
    n_wb_stores++;
    wb_retire(now);
    if (wb_count && wb_tail_seq == seq && addr == wb_tail_next && (addr & 15) != 0) {
        unsigned tail = (wb_head + wb_count - 1) % WBMAX;
        if (wb_used >= p_wb_words) wb_wait_oldest();
        if (wb_count && (wb_head + wb_count - 1) % WBMAX == tail && wb[tail].done > now) {
            wb[tail].words++; wb[tail].done += p_word_write; wb_used++;
            if (wb[tail].done > wb_last_done) wb_last_done = wb[tail].done;
            wb_tail_next = addr + 4;
            return;
        }
    }
    wb_push(1);
    wb_tail_seq = seq; wb_tail_next = (addr & ~3u) + 4;
}

/* A line fill: reads wait for every buffered write, then the core stalls `fill` cycles. */
static inline void linefill(uint64_t *bucket) {
    uint64_t start = now;
    if (wb_last_done > start) start = wb_last_done;
    if (bus_free > start) start = bus_free;
    c_write += start - now;
    now = start + p_fill;
    *bucket += p_fill;
    bus_free = now;
    wb_retire(now);
}

static inline void ifetch(uint32_t line) {
    unsigned set = line & (SETS - 1);
    if (cache_find(&ic, set, line) >= 0) return;
    n_imiss++;
    linefill(&c_imiss);
    int way = victim(&ic, set);
    ic.tag[set][way] = line; ic.hint[set] = (uint8_t)way;
}

static void daccess(uint32_t addr, bool store) {
    uint32_t line = addr >> 5;
    unsigned set = line & (SETS - 1);
    int way;
    if (line == last_dline) way = last_dway;
    else way = cache_find(&dc, set, line);
    if (store) {
        n_stores++;
        if (way < 0) { wb_store(addr); return; }            /* no allocation on a write miss */
        dc.dirty[set][way] |= (uint8_t)(1u << ((addr >> 4) & 1));
    } else {
        n_loads++;
        if (way < 0) {
            n_dmiss++;
            if (cur) ((Insn *)cur)->dmisses++;
            way = victim(&dc, set);
            uint8_t dirty = dc.dirty[set][way];
            linefill(&c_dmiss);                              /* the cast-out waits in the buffer, fill first */
            if (dirty) {
                n_wb_lines++; n_wb_halves += (dirty & 1) + (dirty >> 1);
                wb_push(dirty == 3 ? 8 : 4);
                wb_tail_seq = 0;                             /* no store may extend a cast-out */
            }
            dc.tag[set][way] = line; dc.dirty[set][way] = 0; dc.hint[set] = (uint8_t)way;
        }
    }
    last_dline = line; last_dway = way;
}

/* Settle the instruction in flight, given the address of the next executed instruction. */
static inline void settle(uint32_t next_vaddr) {
    const Insn *p = cur;
    if ((p->flags & F_MEM) && cur_mem == 0) {               /* a load/store whose condition failed */
        now += 1; c_base += 1;
        return;
    }
    now += p->base; c_base += p->base;
    if (p->taken && next_vaddr != p->vaddr + 4) { now += p->taken; c_branch += p->taken; }
    if (p->ldreg >= 0) {
        uint64_t r = now + p->ldlat;
        reg_ready[p->ldreg] = r;
        if (r > ready_max) ready_max = r;
    }
}

static void write_mark(void) {
    if (n_marks == marks_room) {
        marks_room = marks_room ? 2 * marks_room : 1024;
        marks = realloc(marks, marks_room * sizeof *marks);
        if (!marks) abort();
    }
    marks[n_marks++] = (Mark){n_insns, now, n_dmiss, c_write, c_dmiss};
}

static void on_insn(unsigned int vcpu, void *udata) {
    (void)vcpu;
    Insn *d = udata;
    if (cur) {
        settle(d->vaddr);
        if (p_profile) ((Insn *)cur)->cycles += now - cur_start;
    }
    if (d->vaddr == p_mark) write_mark();
    cur_start = now;
    d->runs++;
    n_insns++;
    seq++;
    if (ready_max > now) {                                  /* load-use interlock */
        uint64_t need = now;
        for (unsigned m = d->srcs; m; m &= m - 1) {
            uint64_t r = reg_ready[__builtin_ctz(m)];
            if (r > need) need = r;
        }
        c_interlock += need - now; now = need;
    }
    if (d->line != last_iline) { ifetch(d->line); last_iline = d->line; }
    if (d->flags & (F_V5 | F_THUMB)) { if (d->flags & F_V5) n_v5++; else n_thumb++; }
    cur = d; cur_mem = 0;
}

static void on_mem(unsigned int vcpu, qemu_plugin_meminfo_t info, uint64_t vaddr, void *udata) {
    (void)vcpu; (void)udata;
    cur_mem++;
    bool store = qemu_plugin_mem_is_store(info);
    daccess((uint32_t)vaddr, store);
    if (qemu_plugin_mem_size_shift(info) == 3) daccess((uint32_t)vaddr + 4, store); /* a 64-bit access */
}

static void on_translate(qemu_plugin_id_t id, struct qemu_plugin_tb *tb) {
    (void)id;
    size_t n = qemu_plugin_tb_n_insns(tb);
    Insn *ds = calloc(n ? n : 1, sizeof *ds);
    for (size_t k = 0; k < n; k++) {
        struct qemu_plugin_insn *insn = qemu_plugin_tb_get_insn(tb, k);
        Insn *d = &ds[k];
        size_t size = qemu_plugin_insn_size(insn);
        uint32_t w = 0;
        memcpy(&w, qemu_plugin_insn_data(insn), size < 4 ? size : 4);
        d->vaddr = (uint32_t)qemu_plugin_insn_vaddr(insn);
        d->line = d->vaddr >> 5;
        if (size == 4) decode(d, w);
        else { d->base = 1; d->ldreg = -1; d->flags = F_THUMB; }  /* Thumb: counted, costed 1 */
        qemu_plugin_register_vcpu_insn_exec_cb(insn, on_insn, QEMU_PLUGIN_CB_NO_REGS, d);
        if (d->flags & F_MEM || size != 4)
            qemu_plugin_register_vcpu_mem_cb(insn, on_mem, QEMU_PLUGIN_CB_NO_REGS, QEMU_PLUGIN_MEM_RW, NULL);
    }
    if (p_profile) {
        Block *b = calloc(1, sizeof *b);
        if (!b) abort();
        b->insns = ds; b->n = n; b->next = blocks; blocks = b;
    }
}

static void report_marks_and_blocks(void) {
    char line[160];
    for (size_t k = 0; k < n_marks; k++) {
        const Mark *m = &marks[k];
        snprintf(line, sizeof line, "mark: %" PRIu64 " %" PRIu64 " %" PRIu64 " %" PRIu64 " %" PRIu64 "\n",
                 m->insns, m->cycles, m->dmisses, m->write, m->dfill);
        qemu_plugin_outs(line);
    }
    for (const Block *b = blocks; b; b = b->next) {
        uint64_t runs = 0, cycles = 0, dmisses = 0;
        for (size_t k = 0; k < b->n; k++) {
            runs += b->insns[k].runs; cycles += b->insns[k].cycles; dmisses += b->insns[k].dmisses;
        }
        if (runs == 0 || b->n == 0) continue;
        snprintf(line, sizeof line, "block %" PRIx32 " %" PRIu64 " %" PRIu64 " %" PRIu64 "\n",
                 b->insns[0].vaddr, runs, cycles, dmisses);
        qemu_plugin_outs(line);
    }
}

static void on_finish(qemu_plugin_id_t id, void *p) {
    (void)id; (void)p;
    if (cur) {
        settle(cur->vaddr + 4);
        if (p_profile) ((Insn *)cur)->cycles += now - cur_start;
    }
    report_marks_and_blocks();
    char s[2048];
    int k = 0;
    double cpi = n_insns ? (double)now / (double)n_insns : 0.0;
#define OUT(...) k += snprintf(s + k, sizeof s - (size_t)k, __VA_ARGS__)
    OUT("arm920t model: fill=%u word_write=%u write_setup=%u mul=%u mull=%u repl=%s wb_words=%u wb_addrs=%u "
        "mhz=%u\n", p_fill, p_word_write, p_write_setup, p_mul, p_mull, p_round_robin ? "rr" : "random",
        p_wb_words, p_wb_addrs, p_mhz);
    OUT("instructions: %" PRIu64 "\n", n_insns);
    OUT("cycles: %" PRIu64 "\n", now);
    OUT("cpi: %.3f\n", cpi);
    OUT("seconds at %u MHz: %.6f\n", p_mhz, (double)now / (p_mhz * 1e6));
    OUT("loads: %" PRIu64 "\nstores: %" PRIu64 "\n", n_loads, n_stores);
    OUT("icache misses: %" PRIu64 "\n", n_imiss);
    OUT("dcache misses: %" PRIu64 "\n", n_dmiss);
    OUT("dirty write-backs: %" PRIu64 " (half-lines %" PRIu64 ")\n", n_wb_lines, n_wb_halves);
    OUT("buffered stores: %" PRIu64 " (write-buffer entries incl. cast-outs %" PRIu64 ", waits for a free slot %" PRIu64 ")\n",
        n_wb_stores, n_wb_entries, n_wb_full);
    OUT("cycles base: %" PRIu64 "\n", c_base);
    OUT("cycles interlock: %" PRIu64 "\n", c_interlock);
    OUT("cycles branch: %" PRIu64 "\n", c_branch);
    OUT("cycles imiss: %" PRIu64 "\n", c_imiss);
    OUT("cycles dmiss: %" PRIu64 "\n", c_dmiss);
    OUT("cycles write: %" PRIu64 "\n", c_write);
    OUT("armv5te-only instructions: %" PRIu64 "\nthumb instructions: %" PRIu64 "\n", n_v5, n_thumb);
#undef OUT
    qemu_plugin_outs(s);
}

static bool arg_uint(const char *a, const char *key, unsigned *v) {
    size_t n = strlen(key);
    if (strncmp(a, key, n) || a[n] != '=') return false;
    *v = (unsigned)strtoul(a + n + 1, NULL, 10);
    return true;
}

__attribute__((visibility("default"))) int qemu_plugin_install(qemu_plugin_id_t id, const qemu_info_t *info,
                                                               int argc, char **argv) {
    if (info && info->target_name && strcmp(info->target_name, "arm")) {
        fprintf(stderr, "cycles: models 32-bit ARM only (target %s)\n", info->target_name);
        return -1;
    }
    for (int k = 0; k < argc; k++) {
        const char *a = argv[k];
        if (arg_uint(a, "fill", &p_fill) || arg_uint(a, "word_write", &p_word_write) ||
            arg_uint(a, "write_setup", &p_write_setup) || arg_uint(a, "mul", &p_mul) ||
            arg_uint(a, "mull", &p_mull) || arg_uint(a, "wb_words", &p_wb_words) ||
            arg_uint(a, "wb_addrs", &p_wb_addrs) || arg_uint(a, "mhz", &p_mhz)) continue;
        if (!strcmp(a, "repl=rr")) { p_round_robin = true; continue; }
        if (!strncmp(a, "mark=", 5)) { p_mark = strtoull(a + 5, NULL, 0); continue; }
        if (!strcmp(a, "profile=on")) { p_profile = true; continue; }
        if (!strcmp(a, "profile=off")) { p_profile = false; continue; }
        if (!strcmp(a, "repl=random")) { p_round_robin = false; continue; }
        fprintf(stderr, "cycles: unknown argument %s\n", a);
        return -1;
    }
    if (p_wb_words < 8) p_wb_words = 8;       /* a cast-out needs room for 8 words */
    if (p_wb_words > WBMAX) p_wb_words = WBMAX;
    if (p_wb_addrs < 1) p_wb_addrs = 1;
    if (p_wb_addrs > WBMAX) p_wb_addrs = WBMAX;
    if (p_mhz == 0) p_mhz = 200;
    memset(ic.tag, 0xFF, sizeof ic.tag);
    memset(dc.tag, 0xFF, sizeof dc.tag);
    qemu_plugin_register_vcpu_tb_trans_cb(id, on_translate);
    qemu_plugin_register_atexit_cb(id, on_finish, NULL);
    return 0;
}
