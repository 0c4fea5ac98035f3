// What the access data cost: every request that touches them opens the
// access connection (the business session, acceso.db attached, the schema
// batch and its two checks) and reads; measured beside the business session
// alone doing the same read. And the password derivation beside a bare call
// of OpenSSL's PBKDF2.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <array>

#include "acceso/auth/claves.h"
#include "acceso/auth/sesion.h"
#include "acceso/instalacion.h"
#include "acceso/sesiones.h"
#include "base/nueva.h"
#include "nucleo/conexion.h"
#include "nucleo/filas.h"
#include "pruebas/apoyo.h"

namespace {

// A business database of the whole schema and a prepared acceso.db, built once.
struct Lugar {
  pruebas::CarpetaTemporal dir;
  std::filesystem::path base = dir / "pos.db";
  std::filesystem::path acceso = dir / "acceso.db";
  bool listo = base::nueva::crear_desde_contrato(base).ok() &&
               acceso::instalacion::abrir_base_con_acceso(base, acceso).ok();
};

const Lugar& lugar() {
  static Lugar l;
  return l;
}

constexpr const char* kLectura = "SELECT EXISTS(SELECT 1 FROM usuarios WHERE activo = 1)";

void leer(benchmark::State& estado, nucleo::Conexion& c) {
  auto fila = nucleo::leer_una_fila(c, kLectura);
  if (!fila.ok()) estado.SkipWithError("no leyó");
  benchmark::DoNotOptimize(fila);
}

void SesionDeNegocio(benchmark::State& estado) {
  for (auto _ : estado) {
    auto s = nucleo::abrir_conexion(lugar().base);
    if (!lugar().listo || !s.ok()) {
      estado.SkipWithError("no abrió");
      break;
    }
    leer(estado, s->conexion);
    (void)nucleo::cerrar_conexion(std::move(s).valor(), true);
  }
}
BENCHMARK(SesionDeNegocio)->Unit(benchmark::kMicrosecond);

void ConexionDeAcceso(benchmark::State& estado) {
  for (auto _ : estado) {
    auto s = acceso::instalacion::abrir_base_con_acceso(lugar().base, lugar().acceso);
    if (!lugar().listo || !s.ok()) {
      estado.SkipWithError("no abrió");
      break;
    }
    leer(estado, s->conexion);
    (void)nucleo::cerrar_conexion(std::move(s).valor(), true);
  }
}
BENCHMARK(ConexionDeAcceso)->Unit(benchmark::kMicrosecond);

// What a role check does for a request with a valid session: the access
// connection, the session by its token and the check of its place.
void SesionDeUnPedido(benchmark::State& estado) {
  static const std::string token = [] {
    auto s = acceso::instalacion::abrir_base_con_acceso(lugar().base, lugar().acceso);
    const std::string t(48, 'a');
    const bool ok =
        s.ok() &&
        s->conexion
            .ejecutar_lote("INSERT INTO usuarios (nombre, rol, pin_hash, pin_salt) VALUES ('ana', 'admin', x'00', "
                           "x'00'); INSERT INTO usuario_roles VALUES (last_insert_rowid(), 'admin'); INSERT INTO "
                           "sesiones_usuario (id_usuario, token, fecha_expiracion, rol_elegido) VALUES (1, '" +
                           acceso::sesiones::resumen_de_token(t) + "', '9999-01-01T00:00:00+00:00', 'admin')")
            .ok() &&
        acceso::sesiones::anotar_lugar(s->conexion, t, std::nullopt).ok();
    return ok ? t : std::string();
  }();
  for (auto _ : estado) {
    auto s = acceso::instalacion::abrir_base_con_acceso(lugar().base, lugar().acceso);
    if (!lugar().listo || token.empty() || !s.ok()) {
      estado.SkipWithError("no abrió");
      break;
    }
    auto sesion = acceso::auth::sesion_por_token(s->conexion, token);
    auto lugar_ok = acceso::sesiones::comprobar_lugar(s->conexion, token, acceso::sesiones::LugarPedido::pc());
    if (!sesion.ok() || !*sesion || !lugar_ok.ok() || *lugar_ok) {
      estado.SkipWithError("sin sesión");
      break;
    }
    (void)nucleo::cerrar_conexion(std::move(s).valor(), true);
  }
}
BENCHMARK(SesionDeUnPedido)->Unit(benchmark::kMicrosecond);

// The start after many restores: 10,000 places of sessions that the
// business database no longer holds, cleaned on the access connection.
void LimpiarLugaresViejos(benchmark::State& estado) {
  auto s = acceso::instalacion::abrir_base_con_acceso(lugar().base, lugar().acceso);
  if (!lugar().listo || !s.ok()) {
    estado.SkipWithError("no abrió");
    return;
  }
  for (auto _ : estado) {
    estado.PauseTiming();
    const bool puestos = s->conexion
                             .ejecutar_lote("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                                            "10000) INSERT INTO acceso.sesion_lugar (token_sha) SELECT printf('viejo%05d', "
                                            "i) FROM n")
                             .ok();
    estado.ResumeTiming();
    auto borrados = acceso::sesiones::limpiar_lugares(s->conexion);
    if (!puestos || !borrados.ok() || *borrados != 10000) {
      estado.SkipWithError("no limpió");
      break;
    }
  }
}
BENCHMARK(LimpiarLugaresViejos)->Unit(benchmark::kMillisecond);

const std::array<unsigned char, 16> kSal = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
constexpr std::string_view kClave = "Contraseña1";

void DerivarClave(benchmark::State& estado) {
  for (auto _ : estado) benchmark::DoNotOptimize(acceso::auth::derivar_clave(acceso::cripto::bytes_de(kClave), kSal));
}
BENCHMARK(DerivarClave)->Unit(benchmark::kMillisecond);

void Pbkdf2DeOpenssl(benchmark::State& estado) {
  for (auto _ : estado) {
    std::array<unsigned char, 32> d;
    PKCS5_PBKDF2_HMAC(kClave.data(), static_cast<int>(kClave.size()), kSal.data(), kSal.size(), 200000, EVP_sha256(),
                      32, d.data());
    benchmark::DoNotOptimize(d);
  }
}
BENCHMARK(Pbkdf2DeOpenssl)->Unit(benchmark::kMillisecond);

}  // namespace
