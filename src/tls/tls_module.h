#pragma once
// The interface of libtavirel_tls.so: one TLS session (OpenSSL) on a
// connected non-blocking socket that the caller owns and polls. The program
// loads the library from its directory the first time a connection asks for
// TLS (net/tls_client.h wraps it), so a run without TLS never maps OpenSSL.
//
// Built with the program and speaking C++: one export, TavirelTlsModule,
// hands out the table for the interface version the caller was built with.
// A session is used by one thread at a time; nothing here throws.

#include <cstdint>
#include <string>

#define TAVIREL_TLS_INTERFACE 1

class TTlsSession {
 public:
  enum class TIo { Done, WantRead, WantWrite, Closed, Failed };
  enum class TCertificate { Unchecked, Trusted, Untrusted, Changed };

  virtual ~TTlsSession() = default;
  // One step of the handshake, never waiting: Done, WantRead or WantWrite
  // (poll the socket, then step again), or Failed.
  virtual TIo Handshake() = 0;
  // Bytes read or taken (> 0), or 0 with *io saying why not.
  virtual int Read(char* buffer, int size, TIo* io) = 0;
  virtual int Write(const char* data, int size, TIo* io) = 0;
  // Decrypted bytes waiting inside the session.
  virtual bool HasBuffered() const = 0;
  // Sends close_notify once, never waiting; nothing after a fatal error.
  virtual void Shutdown() = 0;

  // What the check of the server's certificate found, the leaf's SHA-256
  // fingerprint ("AB:CD:..."), and why it was not trusted (UTF-8, Japanese
  // where the case is known).
  virtual TCertificate Certificate() const = 0;
  virtual std::string PeerFingerprint() const = 0;
  virtual std::string VerifyProblem() const = 0;
  // After a Failed step: OpenSSL's words (may be empty) and errno (0: none).
  virtual std::string FailureReason() const = 0;
  virtual int FailureErrno() const = 0;
};

struct TTlsModuleApi {
  uint32_t Interface;  // TAVIREL_TLS_INTERFACE
  // A session on `fd` for `host` (a name, or an address without brackets).
  // `pin`: 64 upper-case hex digits of the pinned certificate's SHA-256, or
  // empty to trust the system's authorities and check the name. Null when
  // OpenSSL could not make one.
  TTlsSession* (*NewSession)(int fd, const std::string& host, const std::string& pin);
};
