#include "servidor/despacho_nucleo/despacho.h"

#include <gtest/gtest.h>

#include "servidor/acceso_http/apoyo_pruebas.h"

namespace servidor::despacho_nucleo {
namespace {

app::PedidoEntrante pedido_con(const std::string& token) {
  app::PedidoEntrante p;
  p.metodo = "POST";
  p.ruta = p.ruta_cruda = "/api/sesion/1/pedido";
  p.ip_cliente = "127.0.0.1";
  p.cabeceras.poner("x-auth-token", token);
  return p;
}

TEST(ServiciosDelPedido, LaSesionSeBuscaUnaVezPorPedido) {
  acceso_http::pruebas_acceso::Local l;
  const std::string token = l.primer_admin();
  const acceso_http::OrigenPedido origen = acceso::OrigenIp{"127.0.0.1"};
  const Parametros parametros;
  const app::PedidoEntrante p = pedido_con(token);
  ServiciosDelPedido s(*l.estado, p, origen, parametros);
  // The rate gate looks the session up (an administrator passes uncounted)...
  EXPECT_FALSE(s.frenar("pedido", 1, 1));
  // ...and the rest of the request goes on with what it found, even if the
  // session ends meanwhile: nothing looks it up again.
  l.ejecutar("DELETE FROM sesiones_usuario");
  auto quien = s.sesion_opcional();
  ASSERT_TRUE(quien);
  ASSERT_TRUE(*quien);
  EXPECT_EQ((*quien)->rol, "admin");
  auto pasa = s.autorizar({"mozo", "admin"});
  ASSERT_TRUE(pasa);
  ASSERT_TRUE(*pasa);
  EXPECT_EQ((*pasa)->nombre, "admin");
  auto no = s.autorizar({"mozo"});
  ASSERT_FALSE(no);

  // The next request looks for itself.
  ServiciosDelPedido otro(*l.estado, p, origen, parametros);
  auto nadie = otro.sesion_opcional();
  ASSERT_TRUE(nadie);
  EXPECT_FALSE(*nadie);
  EXPECT_FALSE(otro.autorizar({"admin"}));
}

}  // namespace
}  // namespace servidor::despacho_nucleo
