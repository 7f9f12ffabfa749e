// main.cpp -- the zephyrine program's entry.
int main() { return 0; }
