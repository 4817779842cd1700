// placeholder so the kernel library has a translation unit until the first part lands
