#include "plugin-host/guard/CheckedCall.h"

// The thunk. EBP holds its frame; the arguments are copied below a 16-byte
// aligned stack pointer, whose value is kept in the frame before the call.
// After the call the stack pointer is measured against it and then set back
// from EBP, whatever the callee did with it.
__asm__(".text\n"
        ".globl _QbCallWithWords\n"
        ".def _QbCallWithWords; .scl 2; .type 32; .endef\n"
        "_QbCallWithWords:\n"
        // Call frame information, so that an exception thrown through the
        // plug-in's frames unwinds through this one too (its frame is found
        // from EBP, whatever the stack pointer holds).
        "    .cfi_startproc\n"
        "    pushl %ebp\n"
        "    .cfi_def_cfa_offset 8\n"
        "    .cfi_offset %ebp, -8\n"
        "    movl %esp, %ebp\n"
        "    .cfi_def_cfa_register %ebp\n"
        "    pushl %ebx\n"
        "    .cfi_offset %ebx, -12\n"
        "    pushl %esi\n"
        "    .cfi_offset %esi, -16\n"
        "    pushl %edi\n"
        "    .cfi_offset %edi, -20\n"
        "    subl $4, %esp\n"
        "    movl 16(%ebp), %ecx\n"
        "    movl 12(%ebp), %esi\n"
        "    leal 0(,%ecx,4), %eax\n"
        "    subl %eax, %esp\n"
        "    andl $-16, %esp\n"
        "    movl %esp, %edi\n"
        "    cld\n"
        "    rep movsl\n"
        "    movl %esp, -16(%ebp)\n"
        "    call *8(%ebp)\n"
        "    movl %esp, %ecx\n"
        "    subl -16(%ebp), %ecx\n"
        "    movl 20(%ebp), %edx\n"
        "    movl %ecx, (%edx)\n"
        "    leal -12(%ebp), %esp\n"
        "    popl %edi\n"
        "    popl %esi\n"
        "    popl %ebx\n"
        "    popl %ebp\n"
        "    .cfi_def_cfa %esp, 4\n"
        "    ret\n"
        "    .cfi_endproc\n");

uint32_t CheckedCall::Call(const void* function, const uint32_t* words, uint32_t count,
                           bool calleePops) {
    uint32_t popped = 0;
    uint32_t result = QbCallWithWords(function, words, count, &popped);
    if (popped != (calleePops ? count * 4 : 0))
        throw CPluginFault("Stack pointer not restored by the plug-in");
    return result;
}
