# The one version of the product: the application's texts and built-in code
# and the Windows program's version block are made from these two values.
set(TIVU_VERSION_NAME 1.49.1)
set(TIVU_VERSION_CODE 64)
