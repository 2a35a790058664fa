// Program entry of the Linux build.
int main(int argc, char **argv) {
  return 2;
}
