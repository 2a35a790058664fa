/* The resource library's entry: nothing to set up. */
int __stdcall rwres32_entry(void *module, unsigned long reason, void *reserved) {
  (void)module;
  (void)reason;
  (void)reserved;
  return 1;
}
