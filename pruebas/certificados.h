// Test certificates made at test time with the openssl command: nothing of
// the kind is committed.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace pruebas {

struct Certificado {
  // Subject-alternative names as the openssl command writes them
  // ("DNS:pos.local", "IP:192.168.1.5"); none when empty.
  std::vector<std::string> nombres = {"DNS:localhost", "IP:127.0.0.1"};
  // "ec" (P-256, quick to make) or "rsa" (2048 bits).
  std::string tipo = "ec";
};

// Writes a self-signed certificate and its key (PKCS#8) as PEM files.
// Throws when the openssl command fails.
void crear_certificado(const std::filesystem::path& certificado, const std::filesystem::path& clave,
                       const Certificado& opciones = {});

// Runs a shell command; its exit status (non-zero also when it could not run).
int correr(const std::string& comando);

}  // namespace pruebas
