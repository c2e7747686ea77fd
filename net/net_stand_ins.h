// net_stand_ins.h: what start-up needs of the security layer and the HTTP
// client before they are built: the AES tables, the CA directory, the
// built-in certificate and the HTTP client thread. Each stand-in logs what
// the real one will do (general, level 5). Main thread during start-up,
// except run_web_client, the body of its own thread.
#pragma once

namespace kovo {

// Builds the AES tables; start-up and the media thread.
void aes_init_tables();
// Reads the CA certificates of the "certs" directory.
void load_ca_directory();
// Stores the built-in certificate before the certificate table is loaded.
void load_default_certificate();
// Body of the HTTP client thread; never returns.
void run_web_client();

}  // namespace kovo
