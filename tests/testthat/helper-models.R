# The reference models and the library's texts, shared with the fuzz
# harness: every file of tests/models, into the helpers' environment.
for (f in list.files(test_path("..", "models"), pattern = "[.]R$", full.names = TRUE)) {
  source(f, local = TRUE)
}
