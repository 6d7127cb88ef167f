/* [version:3.8.3] */
/* [comment:Проверка 'кавычек' и кириллицы] */
create table T_UP_205 (I integer);
/*! UPDATE PARAMS 9001, 1;
*/
