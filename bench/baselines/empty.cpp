// For reference: an empty C++ program that loads the C++ runtime library (and what that needs) at
// start-up, as every program does that needs any part of it and links it the default way.
int main() { return 0; }
