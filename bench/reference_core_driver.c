/* Drives a reference 8080 core (built from a copy outside this repository by reference_core.sh)
 * on the same memory images kestrin-run runs, so that the two speeds can be compared side by side.
 *
 *   reference_core_driver bin FILE STEPS   FILE at 0000H, STEPS instructions (or until HLT)
 *   reference_core_driver cpm FILE         a CP/M .COM at 0100H until its jump to 0000H
 *
 * Prints "STEPS=n" on standard error; under cpm, what the program prints on standard output. The
 * CP/M console calls are answered here as kestrin-run --cpm answers them: C=2 prints E, C=9 the
 * text at DE up to "$"; 0005H holds a RET, so the call returns by itself. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "i8080.h"

static uint8_t memory[0x10000];

static uint8_t readByte(void* unused, uint16_t address) {
    (void)unused;
    return memory[address];
}
static void writeByte(void* unused, uint16_t address, uint8_t value) {
    (void)unused;
    memory[address] = value;
}
static uint8_t portIn(void* unused, uint8_t port) {
    (void)unused;
    (void)port;
    return 0;
}
static void portOut(void* unused, uint8_t port, uint8_t value) {
    (void)unused;
    (void)port;
    (void)value;
}

static int load(const char* path, uint16_t at) {
    FILE* file = fopen(path, "rb");
    if (!file) {
        fprintf(stderr, "cannot open %s\n", path);
        return 0;
    }
    fread(memory + at, 1, sizeof memory - at, file);
    fclose(file);
    return 1;
}

static void answerBdos(const i8080* cpu) {
    if (cpu->c == 2) putchar(cpu->e);
    if (cpu->c == 9)
        for (uint16_t at = (uint16_t)(cpu->d << 8 | cpu->e); memory[at] != '$'; ++at)
            putchar(memory[at]);
}

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const int cpm = strcmp(argv[1], "cpm") == 0;
    unsigned long long limit = argc > 3 ? strtoull(argv[3], NULL, 10) : ~0ULL;
    i8080 cpu;
    i8080_init(&cpu);
    cpu.read_byte = readByte;
    cpu.write_byte = writeByte;
    cpu.port_in = portIn;
    cpu.port_out = portOut;
    cpu.userdata = &cpu;
    if (!load(argv[2], cpm ? 0x100 : 0)) return 1;
    unsigned long long steps = 0;
    if (cpm) {
        memory[0x0005] = 0xC9; /* RET */
        memory[0x0006] = 0x00; /* the top of memory, which some programs take as their stack */
        memory[0x0007] = 0xFF;
        cpu.pc = 0x100;
        cpu.sp = 0xFFFF;
        while (cpu.pc != 0 && steps < limit) {
            if (cpu.pc == 0x0005) answerBdos(&cpu);
            i8080_step(&cpu);
            ++steps;
        }
    } else {
        while (!cpu.halted && steps < limit) {
            i8080_step(&cpu);
            ++steps;
        }
    }
    fflush(stdout);
    fprintf(stderr, "STEPS=%llu\n", steps);
    return 0;
}
