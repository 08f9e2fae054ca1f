// Nothing at all, built by the same compiler as the programs: the yardstick
// for what a whole run of a program costs beside the bare process.
int main() {}
