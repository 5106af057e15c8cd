// The smallest Windows program: the baseline of the start-up benchmarks
// (a process start under Wine, launch to exit).
int main() {
    return 0;
}
